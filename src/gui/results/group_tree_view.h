// How both tabs of the results window show their groups: a tree of groups
// with their members under them, in the columns of DuplicateTreeModel.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>

class QSplitter;
class QTreeView;
class QWidget;

namespace pchdupes::results {

class DuplicateTreeModel;
class PatchComparePane;

// Up to this many groups on show, a list opens them all; more would make
// every step of the path filter lay out all their members.
constexpr std::size_t kOpenGroupsUpTo = 1000;

// Sets the view up for groups, once its model is set: rows of one height,
// whole rows selected, two members picked with Ctrl to compare them, each
// column wide enough for a typical value, folders elided from the left,
// a click on a heading sorting the members within their groups, and Space
// ticking (or clearing) every selected member.
void SetUpGroupTree(QTreeView& tree);

// The path bytes of the selected members, in the order shown; a selected
// group row adds none.
QList<QByteArray> SelectedMembers(const QTreeView* tree);

// The tree above the pane that compares its members. The list has most of
// the room, at first and as the window grows, and neither can be closed.
QSplitter* TreeAbovePane(QTreeView* tree, QWidget* pane, const QString& objectName, QWidget* parent);

// Opens every group row of the tree, leaving the members as they are.
void OpenGroups(QTreeView& tree);

// The pane follows the selection: two members against each other, one
// against the patch its group keeps (looked at on the disk again); more
// than two, or none, leave it empty.
void CompareSelection(const QTreeView* tree, DuplicateTreeModel& groups, PatchComparePane& pane);

}  // namespace pchdupes::results
