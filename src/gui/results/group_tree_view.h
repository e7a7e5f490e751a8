// How both tabs of the results window show their groups: a tree of groups
// with their members under them, in the columns of DuplicateTreeModel.
#pragma once

#include <QByteArray>
#include <QList>

class QTreeView;

namespace pchdupes::results {

// Sets the view up for groups, once its model is set: rows of one height,
// whole rows selected, two members picked with Ctrl to compare them, each
// column wide enough for a typical value, folders elided from the left,
// and a click on a heading sorting the members within their groups.
void SetUpGroupTree(QTreeView& tree);

// The path bytes of the selected members, in the order shown; a selected
// group row adds none.
QList<QByteArray> SelectedMembers(const QTreeView* tree);

}  // namespace pchdupes::results
