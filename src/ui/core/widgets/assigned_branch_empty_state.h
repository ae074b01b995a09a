#pragma once

#include <QScrollArea>

class BdEmptyState;

// What a staff member without an accessible branch sees in place of a page's content;
// scrollable when the space is too short.
class AssignedBranchEmptyState final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AssignedBranchEmptyState)

public:
    explicit AssignedBranchEmptyState(QWidget *parent = nullptr);

    [[nodiscard]] BdEmptyState *state() const { return m_state; }

private:
    BdEmptyState *m_state = nullptr;
};
