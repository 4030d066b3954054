#include "gradientFile.h"
// TODO
