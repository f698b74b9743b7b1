#include "console/colour_spec.h"
