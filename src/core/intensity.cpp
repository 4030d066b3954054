#include "intensity.h"
// TODO
