#pragma once

#include "model/place.h"
#include "model/transition.h"

#include <memory>

namespace marula {

// A place centred on (x, y); the defaults are a new place's own.
inline std::unique_ptr<Place> makePlace(int x, int y, int width = 20, int height = 20, int type = Place::Channel)
{
    auto place = std::make_unique<Place>();
    place->x = x;
    place->y = y;
    place->width = width;
    place->height = height;
    place->placeType = Place::Type(type);
    return place;
}

// A transition centred on (x, y); the defaults are a new transition's own.
inline std::unique_ptr<Transition> makeTransition(int x, int y, int type = Transition::And, int width = 32,
                                                  int height = 32)
{
    auto transition = std::make_unique<Transition>();
    transition->x = x;
    transition->y = y;
    transition->width = width;
    transition->height = height;
    transition->transitionType = Transition::Type(type);
    return transition;
}

} // namespace marula
