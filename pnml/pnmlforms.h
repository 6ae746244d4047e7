#pragma once

#include "pnml/pnmlhandler.h"

#include <QLatin1String>
#include <QString>
#include <QStringView>

namespace marula {

class PnmlAttributes;

// What the reader's files share. The reader is one PnmlHandler whose
// members are defined by family of forms: pnmlhandler.cpp the document,
// its nets, pages, nodes and arcs; standardlabels.cpp the standard's labels
// and high-level terms; workflowforms.cpp Marula's workflow dialect; and one
// file for each other writer's forms (timednetforms.cpp,
// processminingforms.cpp, nestednetforms.cpp, wopedforms.cpp).
namespace PnmlForms {

// An element name a family of forms reads, lower-cased, and the kind the
// handler knows it by. A family claims its names in its own table; a name
// no family claims is an element the reader does not know.
struct ElementClaim {
    QLatin1String name;
    PnmlHandler::Element element;
};
struct ElementClaims {
    const ElementClaim *begin;
    const ElementClaim *end;
};
ElementClaims standardClaims();
ElementClaims workflowClaims();
ElementClaims timedNetClaims();
ElementClaims processMiningClaims();

// An attribute's value; a missing one reads as an empty, not a null, string.
QString attributeString(const PnmlAttributes &attributes, const char *name);
// An attribute's value, null (not empty) when the element does not carry it.
QString optionalAttribute(const PnmlAttributes &attributes, const char *name);
// A number as the file writes it: an integer, or a decimal fraction rounded
// to the nearest integer, halves away from zero. False for no number.
bool roundedNumber(QStringView text, double *value);
bool isTrue(const QString &text);
// A plain decimal number with no sign, blank or point, as some tools name
// their arcs by weight.
bool isPlainNumber(const QString &text);

} // namespace PnmlForms

} // namespace marula
