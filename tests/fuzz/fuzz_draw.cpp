// Fuzz target: the reader, then every page drawn to an image (the screen
// path) and to SVG (the vector path).

#include "fuzzsupport.h"
#include "render/drawprops.h"

#include <QImage>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

namespace marula {

namespace {

// Large enough for labels to meet and shapes to overlap, small enough that a
// page the input spreads far does not make the fuzzer allocate its way to a
// timeout.
constexpr double MaxSide = 512;

void drawNet(Net *net, const DrawProps &defaults)
{
    DrawProps props = defaults;
    const QSize natural = net->pageSize(props);
    if (natural.width() <= 0 || natural.height() <= 0)
        return;
    const double fit = MaxSide / std::max(natural.width(), natural.height());
    if (fit < 1) {
        props.setScale(std::max(fit, 1e-4));
        net->setDirty(Net::AllStale);
    }
    const QSize size = net->pageSize(props);
    if (size.width() > 0 && size.height() > 0 && size.width() <= 2 * MaxSide && size.height() <= 2 * MaxSide) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(0u);
        net->draw(&image, props, /*direct=*/false);
    }

    DrawProps vector = props;
    vector.prepareForVectorOutput();
    QBuffer svg;
    svg.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&svg);
    generator.setSize(size.isValid() ? size : QSize(1, 1));
    net->draw(&generator, vector, /*direct=*/true);
}

} // namespace

} // namespace marula

using namespace marula;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzSetUp();
    // Like the application, kept to the very end.
    static const DrawProps *defaults = [] {
        auto *props = new DrawProps;
        props->setDefaults();
        return props;
    }();
    QString netName;
    const std::unique_ptr<Net> net = fuzzRead(data, size, &netName);
    for (Net *each : fuzzAllNets(net.get()))
        drawNet(each, *defaults);
    return 0;
}
