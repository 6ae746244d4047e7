#include "model/drawable.h"

Drawable::~Drawable() = default;

void Drawable::addLabels(LabelPlacer *, const DrawProps &) const
{
}
