#include "model/arc.h"
#include "model/place.h"
#include "model/transition.h"

QString Connectable::toolTip() const { return QString(); }
QString Place::toolTip() const { return QString(); }
QString Transition::toolTip() const { return QString(); }
QString Arc::toolTip() const { return QString(); }
