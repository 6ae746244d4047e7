#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class Net;
class QTreeWidgetItem;

// Adds the page hierarchy below `net` to `item`: one child per page with a
// sub-net, in the file's order, each holding its sub-net as a pointer in
// Qt::UserRole and the pages below it as its own children.
void fillPageTree(const Net &net, QTreeWidgetItem *item);

// The names of the levels from `net`'s top-level net down to `net`: the top
// by `topTitle`, each page by its name in the tree. Empty for null.
QStringList pageTitles(const Net *net, const std::function<QString(const Net *)> &topTitle);
