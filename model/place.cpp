/*
 * Gives a new place its kind and a 20 by 20 size.
 */
#include "model/place.h"

namespace marula {

Place::Place()
    : Connectable(PlaceKind)
{
    width = 20;
    height = 20;
}

Place::~Place() = default;

} // namespace marula
