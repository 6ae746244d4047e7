#include "model/transition.h"

#include "model/page.h"

#include "render/drawprops.h"
#include "render/labelplacer.h"
#include "render/resourcenames.h"

#include <QFont>
#include <QPainter>
#include <QPolygonF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace marula {

namespace {

// How far a diamond's corners lie inside the square it is made from.
const qreal DiamondInset = 1.0 - 1.0 / std::sqrt(2.0);

const Resource::BrushKey &fillBrushName(const Transition &transition)
{
    if (transition.collector)
        return Resource::Brush::Collector;
    if (transition.emitter)
        return Resource::Brush::Emitter;
    if (transition.transitionType == Transition::Xor)
        return Resource::Brush::Xor;
    if (transition.transitionType == Transition::PageType)
        return Resource::Brush::Page;
    return Resource::Brush::Transition;
}

// A silent step is a bar: the full height of its box and a quarter of its
// width, no thinner than a few units.
qreal silentBarWidth(const Transition &transition)
{
    return std::min<qreal>(transition.width, std::max<qreal>(4, transition.width / 4.0));
}

} // namespace

void Transition::draw(QPainter *painter, const DrawProps &props) const
{
    const qreal w = width;
    const qreal h = height;
    const QRectF body(x - w * 0.5, y - h * 0.5, w, h);

    if (transitionType == InlinePage) {
        // Only an outline, so that the elements drawn inside stay visible.
        painter->setPen(props.pen(Resource::Pen::InlinePage));
        painter->setBrush(props.brush(Resource::Brush::InlinePage));
        if (width > 0 && height > 0) {
            // Corners of about 7.5 units whatever the size; a side longer
            // than 1500 gets square corners.
            const int a = std::min(1500 / width, 99);
            const int b = std::min(1500 / height, 99);
            if (a == 0 || b == 0)
                painter->drawRect(body);
            else
                painter->drawRoundedRect(body, w * a / 200, h * b / 200, Qt::AbsoluteSize);
        }
        return;
    }

    if (silent && transitionType == And) {
        // Process-mining tools draw their silent steps as black bars; with
        // the preference off the bar takes a transition's colours.
        const qreal barWidth = silentBarWidth(*this);
        const QRectF bar(x - barWidth / 2, body.top(), barWidth, h);
        const bool black = props.option(Resource::Option::SilentTransitionBars);
        painter->setPen(Qt::NoPen);
        painter->setBrush(props.brush(Resource::Brush::Shadow));
        painter->drawRect(bar.translated(ShadowOffset, ShadowOffset));
        painter->setPen(props.pen(Resource::Pen::Default));
        painter->setBrush(black ? props.brush(Resource::Brush::SilentTransition)
                                : props.brush(fillBrushName(*this)));
        painter->drawRect(bar);
        return;
    }

    QPolygonF outline;
    outline << body.topLeft() << body.topRight() << body.bottomRight() << body.bottomLeft();
    if (transitionType == Xor) {
        // Turned by 45 degrees and shrunk by 1/sqrt(2): the corners land on
        // the midpoints of the box's sides.
        for (QPointF &corner : outline) {
            const qreal u = corner.x() - x;
            const qreal v = corner.y() - y;
            corner = QPointF(x + (u - v) / 2, y + (u + v) / 2);
        }
    }

    painter->setPen(Qt::NoPen);
    painter->setBrush(props.brush(Resource::Brush::Shadow));
    painter->drawPolygon(outline.translated(ShadowOffset, ShadowOffset), Qt::OddEvenFill);

    const QPen defaultPen = props.pen(Resource::Pen::Default);
    // A reference transition stands for a transition drawn elsewhere: its
    // outline is dashed.
    QPen outlinePen = defaultPen;
    if (reference)
        outlinePen.setStyle(Qt::DashLine);
    painter->setPen(outlinePen);
    painter->setBrush(props.brush(fillBrushName(*this)));
    painter->drawPolygon(outline);
    painter->setPen(defaultPen);

    const marula::PlayedState *played = props.playedState();
    if (played && played->enabled.contains(this)) {
        // Enabled in the token game: a second, bold outline over the first.
        painter->save();
        painter->setPen(props.pen(Resource::Pen::Enabled));
        painter->setBrush(Qt::NoBrush);
        painter->drawPolygon(outline);
        painter->restore();
    }

    if (meanTime > 0) {
        painter->setBrush(Qt::NoBrush);
        const qreal penWidth = defaultPen.width();
        qreal insetX = penWidth;
        qreal insetY = penWidth;
        if (transitionType == Xor) {
            insetX += w * DiamondInset / 2;
            insetY += h * DiamondInset / 2;
        }
        painter->drawEllipse(body.adjusted(insetX, insetY, -insetX, -insetY));
    }

    if ((emitter || collector) && (6 * height) / 10 > 0) {
        QFont font = props.font(Resource::Font::Name);
        font.setPixelSize((6 * height) / 10);
        painter->setFont(font);
        painter->drawText(body, Qt::AlignCenter, emitter ? QStringLiteral("E") : QStringLiteral("C"));
    }

    if (transitionType == PageType) {
        painter->setPen(defaultPen);
        painter->drawEllipse(QRectF(body.left() + w * 0.25, body.top() + h * 0.25, w / 3, h / 3));
        QPen handlePen = defaultPen;
        handlePen.setWidth(2);
        painter->setPen(handlePen);
        painter->drawLine(QPointF(body.left() + 7 * w / 12 - DiamondInset * w / 6,
                                  body.top() + 7 * h / 12 - DiamondInset * h / 6),
                          QPointF(body.left() + 3 * w / 4, body.top() + 3 * h / 4));
    }
}

void Transition::addLabels(LabelPlacer *placer, const DrawProps &props) const
{
    // Labels of the elements inside an inline page may sit within it.
    const int node = placer->addNode(transitionType != InlinePage ? rect() : QRect());
    const QPoint anchor(x, y);

    // A page box without a name goes by its id, as in the hierarchy.
    const bool box = transitionType == PageType || transitionType == InlinePage;
    const Page *page = box ? asPage() : nullptr;
    const QString label = page ? page->treeName() : name();
    if (!label.isEmpty())
        placer->addLabel(anchor, label, node);
    else if (props.option(Resource::Option::ShowIdsTransitions))
        placer->addLabel(anchor, id(), node);
    if (showsInscriptions(props)) {
        const QString guard = inscriptionLabel(condition);
        if (!guard.isEmpty())
            placer->addLabel(anchor, QLatin1Char('[') + guard + QLatin1Char(']'), node);
    }

    // The hidden names are taken as typed: blanks after a comma are part
    // of the next name.
    const QStringList hidden = props.string(Resource::String::HiddenRoles).split(QLatin1Char(','));
    QStringList shown;
    for (const QString &role : roles()) {
        if (!hidden.contains(role, Qt::CaseInsensitive))
            shown.append(role);
    }
    placer->addRoleLabel(anchor, shown.join(QStringLiteral(", ")), node);
}

bool Transition::contains(const QPoint &point) const
{
    if (transitionType != InlinePage)
        return Connectable::contains(point);
    // Only a band along the outline answers, so that the elements drawn
    // inside an inline page can still be pointed at.
    const int left = x - width / 2;
    const int top = y - height / 2;
    const int px = point.x();
    const int py = point.y();
    const bool inOuter = px >= left - 2 && px <= left + width + 1
        && py >= top - 2 && py <= top + height + 1;
    const bool inInner = px >= left + 2 && px <= left + width - 3
        && py >= top + 2 && py <= top + height - 3;
    return inOuter && !inInner;
}

QPointF Transition::borderPoint(const QPointF &target) const
{
    const int dx = qRound(target.x()) - x;
    const int dy = qRound(target.y()) - y;
    int fx = 0;
    int fy = 1;
    if (dx != 0 || dy != 0) {
        if (std::abs(dx) > std::abs(dy)) {
            fx = dx < 0 ? -1 : 1;
            fy = dy / std::abs(dx);
        } else {
            fy = dy < 0 ? -1 : 1;
            fx = dx / std::abs(dy);
        }
    }
    // Transitions count as squares; an exactly diagonal arc meets a diamond
    // in the middle of its side.
    qreal distance = transitionType == Xor && fx != 0 && fy != 0 ? height * 0.25 : width * 0.5;
    // A silent step's bar is met on its long sides at its own half width.
    if (silent && transitionType == And)
        distance = std::abs(dx) > std::abs(dy) ? silentBarWidth(*this) * 0.5 : height * 0.5;
    return QPointF(x + fx * distance, y + fy * distance);
}

QRect Transition::boundingRect() const
{
    return shadowedRect();
}

} // namespace marula
