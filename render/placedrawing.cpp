#include "model/place.h"

#include "render/drawprops.h"
#include "render/labelplacer.h"
#include "render/resourcenames.h"

#include <QFont>
#include <QPainter>
#include <QRectF>

#include <cmath>

namespace marula {

namespace {

// Unit offsets of the token dots around the centre, for 1 to 8 tokens;
// larger markings are written as a number instead.
QList<QPointF> tokenOffsets(int marking)
{
    QList<QPointF> offsets;
    if (marking < 1 || marking > 8)
        return offsets;
    int around = marking;
    if (marking == 1 || marking > 4) {
        offsets.append(QPointF(0, 0));
        --around;
    }
    // The y axis points down, so the dots follow clockwise from the right.
    for (int i = 0; i < around; ++i) {
        const double angle = i * 2 * M_PI / around;
        offsets.append(QPointF(std::cos(angle), std::sin(angle)));
    }
    return offsets;
}

// The tokens drawn in a place: those of the token game being played, else
// the file's initial marking.
int shownMarking(const Place &place, const DrawProps &props)
{
    const marula::PlayedState *played = props.playedState();
    return played ? played->marking.tokens(&place) : place.initialMarking;
}

QString referenceLetter(Place::ReferenceUse referenceUse)
{
    switch (referenceUse) {
    case Place::InputReference:
        return QStringLiteral("i");
    case Place::OutputReference:
        return QStringLiteral("o");
    case Place::InputOutputReference:
        return QStringLiteral("b");
    case Place::InhibitorReference:
        return QStringLiteral("x");
    case Place::ResetReference:
        return QStringLiteral("r");
    case Place::StoreReference:
        return QStringLiteral("s");
    case Place::UnusedReference:
        break;
    }
    return QString();
}

} // namespace

void Place::draw(QPainter *painter, const DrawProps &props) const
{
    const QPen defaultPen = props.pen(Resource::Pen::Default);
    const qreal w = width;
    const qreal h = height;
    const qreal x0 = x - w * 0.5;
    const qreal y0 = y - h * 0.5;
    const QRectF body(x0, y0, w, h);

    if (placeType == Store) {
        const QRectF lid(x0, y0, w, h / 3);
        const QRectF band(x0, y0 + h / 6, w, 2 * h / 3);
        const QRectF base(x0, y0 + 2 * h / 3, w, h / 3);

        // The three shadow pieces touch without overlapping, so the
        // translucent shadow keeps one even tone.
        painter->setPen(Qt::NoPen);
        painter->setBrush(props.brush(Resource::Brush::Shadow));
        painter->drawChord(base.translated(ShadowOffset, ShadowOffset), 180 * 16, 180 * 16);
        painter->drawRect(band.translated(ShadowOffset, ShadowOffset));
        painter->drawChord(lid.translated(ShadowOffset, ShadowOffset), 0, 180 * 16);

        painter->setPen(defaultPen);
        painter->setBrush(props.brush(uncolored ? Resource::Brush::UncoloredStore
                                                : Resource::Brush::ColoredStore));
        painter->drawEllipse(base);
        // The band hides the upper half of the base's outline.
        painter->setPen(Qt::NoPen);
        painter->drawRect(band);
        painter->setPen(defaultPen);
        painter->drawLine(QPointF(x0, y0 + 5 * h / 6), QPointF(x0, y0 + h / 6));
        painter->drawLine(QPointF(x0 + w, y0 + 5 * h / 6), QPointF(x0 + w, y0 + h / 6));
        painter->drawEllipse(lid);
    } else {
        painter->setPen(Qt::NoPen);
        painter->setBrush(props.brush(Resource::Brush::Shadow));
        painter->drawEllipse(body.translated(ShadowOffset, ShadowOffset));

        painter->setPen(defaultPen);
        painter->setBrush(props.brush(uncolored ? Resource::Brush::UncoloredPlace
                                                : Resource::Brush::ColoredPlace));
        painter->drawEllipse(body);

        const QString letter = placeType == ReferencePlace ? referenceLetter(referenceUse) : QString();
        if (!letter.isEmpty() && height / 2 > 0) {
            QFont font = props.font(Resource::Font::Name);
            font.setPixelSize(height / 2);
            font.setWeight(QFont::Bold);
            painter->setFont(font);
            painter->drawText(body, Qt::AlignCenter, letter);
        }
    }

    const int marking = shownMarking(*this, props);
    if (marking <= 0)
        return;
    if (marking >= 9 && marking <= 99) {
        painter->setPen(props.pen(Resource::Pen::Text));
        painter->setFont(props.font(Resource::Font::Name));
        painter->drawText(body, Qt::AlignCenter, QString::number(marking));
    }
    // Markings of 100 and more become a label beside the place.
    const int ring = width / 3;
    painter->setPen(defaultPen);
    painter->setBrush(props.brush(Resource::Brush::Token));
    for (const QPointF &offset : tokenOffsets(marking))
        painter->drawEllipse(QRectF(x + offset.x() * ring - 1.5, y + offset.y() * ring - 1.5, 3, 3));
}

void Place::addLabels(LabelPlacer *placer, const DrawProps &props) const
{
    const int node = placer->addNode(rect());
    const QPoint anchor(x, y);
    if (!name().isEmpty())
        placer->addLabel(anchor, name(), node);
    else if (props.option(Resource::Option::ShowIdsPlaces))
        placer->addLabel(anchor, id(), node);
    const int marking = shownMarking(*this, props);
    if (marking > 99)
        placer->addLabel(anchor, QString::number(marking), node);
    if (showsInscriptions(props)) {
        // A marking term that only repeats the token count is shown by the
        // tokens already.
        const QString marking = inscriptionLabel(markingText);
        if (marking != QString::number(initialMarking))
            placer->addLabel(anchor, marking, node);
        placer->addLabel(anchor, inscriptionLabel(sortText), node);
    }
}

QPointF Place::borderPoint(const QPointF &target) const
{
    if (placeType == Store) {
        // Arcs meet a store in the middle of the side of its box that faces
        // the other end; a tie goes to the top or bottom.
        const qreal dx = target.x() - x;
        const qreal dy = target.y() - y;
        if (std::abs(dy) < std::abs(dx))
            return QPointF(x + (dx < 0 ? -1 : 1) * (width / 2), y);
        return QPointF(x, y + (dy < 0 ? -1 : 1) * (height / 2));
    }
    // Channels and reference places count as circles of the place's height.
    const QPointF centre(x, y);
    const QPointF direction = target - centre;
    const qreal length = std::hypot(direction.x(), direction.y());
    if (length == 0)
        return target;
    return centre + direction * (height * 0.5 / length);
}

QRect Place::boundingRect() const
{
    return shadowedRect();
}

} // namespace marula
