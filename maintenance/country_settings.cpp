#include "maintenance/country_settings.h"
