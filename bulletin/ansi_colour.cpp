#include "bulletin/ansi_colour.h"
