#include "preview.h"
// TODO
