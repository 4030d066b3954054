#include "textArt.h"
// TODO
