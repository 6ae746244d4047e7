#include "render/netrenderstate.h"

#include "model/net.h"
#include "model/page.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <vector>

namespace marula {

namespace {

std::atomic<quint64> nextSerial{ 1 };

} // namespace

bool onGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

NetRenderState::NetRenderState()
    : labelPlacer(std::make_unique<LabelPlacer>())
    , dirtyFlags(Net::AllStale)
    , m_serial(nextSerial++)
{
}

NetRenderState::~NetRenderState()
{
    if (onGuiThread())
        dropPictures();
}

QString NetRenderState::cacheKey() const
{
    return QStringLiteral("marula-net-%1").arg(m_serial);
}

void NetRenderStateDeleter::operator()(NetRenderState *state) const
{
    delete state;
}

NetRenderState &Net::renderState() const
{
    if (!m_renderState)
        m_renderState.reset(new NetRenderState);
    return *m_renderState;
}

// Everything stale is what a page whose elements moved (a layout) is
// marked: what they covered is gone with the rest.
static void markDirty(NetRenderState &state, int flags)
{
    state.dirtyFlags |= flags;
    if ((flags & Net::AllStale) == Net::AllStale) {
        state.elementBoundsKnown = false;
        state.sketchStale = true;
    }
    // Elements came or moved: a placement kept for other options no longer
    // fits them.
    if (flags & Net::LabelsStale) {
        state.keptLabels = {};
        ++state.labelsGeneration;
    }
}

void Net::setDirty(int flags, bool recursive)
{
    markDirty(renderState(), flags);
    if (!recursive)
        return;
    // Pages nest as deep as the file says: a list, not the call stack.
    std::vector<const Net *> below{ this };
    while (!below.empty()) {
        const Net *net = below.back();
        below.pop_back();
        markDirty(net->renderState(), flags);
        for (const Page *page : std::as_const(net->pages)) {
            if (page->subNet)
                below.push_back(page->subNet.get());
        }
    }
}

} // namespace marula
