#include "maintenance/date_values.h"
