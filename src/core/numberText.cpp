#include "numberText.h"
// TODO
