#include "bulletin/markup.h"
