#include "model/comment.h"

void Comment::addLabels(LabelPlacer *, const DrawProps &) const { }
