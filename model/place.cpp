#include "model/place.h"

Place::Place()
    : Connectable(PlaceKind)
{
    width = 20;
    height = 20;
}

Place::~Place() = default;
