#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QTreeWidgetItem;

namespace marula {

class Net;

// Adds the page hierarchy below `net` to `item`: one child per page with a
// sub-net, in the file's order, each holding its sub-net (setTreeItemNet)
// and the pages below it as its own children.
void fillPageTree(const Net &net, QTreeWidgetItem *item);

// The names of the levels from `net`'s top-level net down to `net`: the top
// by `topTitle`, each page by its name in the tree. Empty for null.
QStringList pageTitles(const Net *net, const std::function<QString(const Net *)> &topTitle);

// The net a tree item shows, kept in its Qt::UserRole as a typed `Net *`
// (a value of another type reads as null); null for an item without one.
void setTreeItemNet(QTreeWidgetItem *item, Net *net);
Net *treeItemNet(const QTreeWidgetItem *item);

} // namespace marula
