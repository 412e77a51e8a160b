#include "calc/Numbers.h"
