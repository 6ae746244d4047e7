#pragma once

#include "render/drawindex.h"
#include "render/labelplacer.h"

#include <QString>

#include <memory>

class Net;

// What the drawing code keeps for one page between drawings: its labels and
// their placement, what must be redone before the next drawing, where each
// element paints (for partial repaints of huge pages) and the key of the
// page's screen picture. The page's Net owns it (Net::renderState()), so
// that the model itself holds no drawing state.
//
// A net may be read, laid out, placed and destroyed on any thread that owns
// it meanwhile; only the screen pictures belong to the GUI thread. So this
// object touches the picture caches only on the GUI thread: a net destroyed
// elsewhere leaves its pictures to age out of the caches, and as keys are
// never reused no later net can be shown another's picture.
class NetRenderState
{
public:
    NetRenderState();
    ~NetRenderState();
    Q_DISABLE_COPY_MOVE(NetRenderState)

    // Key of the page's cached screen picture and tiles, unique for the life
    // of the process.
    QString cacheKey() const;
    // Removes the page's screen picture and tiles from the caches (GUI
    // thread only).
    void dropPictures() const;

    std::unique_ptr<LabelPlacer> labelPlacer;
    // Net::DirtyFlag values: what the next drawing must redo.
    int dirtyFlags;
    // Made by the drawing code when needed, dropped when the page is
    // prepared anew.
    std::unique_ptr<DrawIndex> drawIndex;

private:
    quint64 m_serial;
};

// Whether the calling thread is the application's GUI thread.
bool onGuiThread();

