#include "htmlPage.h"
// TODO
