#pragma once

#include <QLoggingCategory>

namespace marula {

// The drawing code's debug lines ("Net::draw()", labels that found no
// place); off unless the logging rules turn marula.render.debug on.
Q_DECLARE_LOGGING_CATEGORY(lcRender)

} // namespace marula
