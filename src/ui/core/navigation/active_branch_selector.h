#pragma once

#include "ui/core/widgets/bd_bottom_sheet.h"
#include "ui/core/navigation/branch_selector_model.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class ProviderContainer;

// Shows the active branch and opens the picker when tapped. Outside pro it is hidden and takes
// no space. Forms: the tablet top-bar button (compact and inTopBar on a window at least 600
// wide), a chip (compact otherwise; outlined on wide windows), a tinted tile (not compact).
class ActiveBranchSelector final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActiveBranchSelector)

public:
    struct Options
    {
        bool compact = true;
        bool inTopBar = false;
        int maxWidth = 240;
        // The place needs one concrete branch: "Semua Cabang" is neither offered nor shown.
        bool requireConcrete = false;
    };
    enum class Form { TopBar, WideChip, NarrowChip, Tile };

    ActiveBranchSelector(ProviderContainer &container, Options options, QWidget *parent = nullptr);

    [[nodiscard]] const QString &label() const { return m_label; }
    [[nodiscard]] Form form() const;
    [[nodiscard]] const Options &options() const { return m_options; }
    // Reads the branch list (when it is not read yet) and opens the picker sheet; a failed read
    // shows a message instead.
    void openPicker();
    [[nodiscard]] BdBottomSheet *picker() const { return m_picker; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void render();
    void showPicker();
    [[nodiscard]] bool isWide() const;
    [[nodiscard]] BranchLabelContext context() const;

    ProviderContainer &m_container;
    Options m_options;
    QString m_label;
    // Each read of the list belongs to the context current when its notifier first showed up.
    const void *m_listRead = nullptr;
    BranchLabelContext m_listReadContext;
    std::optional<BranchLabelContext> m_answeredContext;
    QPointer<BdBottomSheet> m_picker;
    int m_waitListener = 0;
    bool m_pressed = false;
    bool m_lastWide = false;
};
