#include "app/pagetree.h"

#include "model/net.h"
#include "model/page.h"

#include <QTreeWidgetItem>
#include <QVariant>

#include <utility>
#include <vector>

namespace marula {

void fillPageTree(const Net &net, QTreeWidgetItem *item)
{
    // Pages nest as deep as the file says: the levels still to fill wait on
    // a list, not on the call stack. Each net's pages are added in one go,
    // so every item's children keep the file's order.
    std::vector<std::pair<const Net *, QTreeWidgetItem *>> pending{ { &net, item } };
    while (!pending.empty()) {
        const auto [level, parent] = pending.back();
        pending.pop_back();
        for (const Page *page : level->pages) {
            if (!page->subNet)
                continue;
            auto *child = new QTreeWidgetItem(parent);
            child->setText(0, page->treeName());
            setTreeItemNet(child, page->subNet.get());
            pending.emplace_back(page->subNet.get(), child);
        }
    }
}

QStringList pageTitles(const Net *net, const std::function<QString(const Net *)> &topTitle)
{
    QStringList names;
    for (const Net *level = net; level; level = level->parent) {
        if (!level->parent) {
            names.prepend(topTitle(level));
            break;
        }
        for (const Page *page : std::as_const(level->parent->pages)) {
            if (page->subNet.get() == level) {
                names.prepend(page->treeName());
                break;
            }
        }
    }
    return names;
}

void setTreeItemNet(QTreeWidgetItem *item, Net *net)
{
    item->setData(0, Qt::UserRole, QVariant::fromValue(net));
}

Net *treeItemNet(const QTreeWidgetItem *item)
{
    return item ? item->data(0, Qt::UserRole).value<Net *>() : nullptr;
}

} // namespace marula
