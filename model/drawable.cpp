/*
 * Defines the virtual destructor and an empty addLabels default.
 */
#include "model/drawable.h"

namespace marula {

Drawable::~Drawable() = default;

void Drawable::addLabels(LabelPlacer *, const DrawProps &) const
{
}

} // namespace marula
