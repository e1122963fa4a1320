#include "bulletin/header_box.h"
