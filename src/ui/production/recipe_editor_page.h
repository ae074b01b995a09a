#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

class BdButton;
class BdIconButton;
class BdSegmented;
class BdSelect;
class BdSwitchTile;
class BdTextField;
class PushedPageBar;
class ProviderContainer;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class RecipeEditorNotifier;

// The recipe of one finished item: mode, automatic cost update and the materials per finished
// unit. Pushed over the product's production page; it closes itself after a save or a delete.
class RecipeEditorPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecipeEditorPage)

public:
    // One material row on screen.
    struct RowView
    {
        QWidget *card = nullptr;
        QLabel *heading = nullptr;
        BdIconButton *remove = nullptr;
        BdSelect *material = nullptr;
        BdTextField *qty = nullptr;
    };

    RecipeEditorPage(ProviderContainer &container, const QString &itemId, const QString &itemName,
                     QWidget *parent = nullptr);

    [[nodiscard]] QString title() const;
    // Shown only for an item with a recipe.
    [[nodiscard]] QWidget *deleteAction() const { return m_delete; }
    [[nodiscard]] QLabel *modeHint() const { return m_modeHint; }
    [[nodiscard]] BdButton *addButton() const { return m_add; }
    [[nodiscard]] BdButton *saveButton() const { return m_save; }
    [[nodiscard]] QLabel *estimateLabel() const { return m_estimate; }
    [[nodiscard]] QList<RowView> rows() const;
    // The loading, failure or editor view that shows.
    [[nodiscard]] QWidget *shownView() const;
    [[nodiscard]] QWidget *failureView() const { return m_failure; }
    [[nodiscard]] QWidget *editorView() const { return m_content; }

    void save();
    void confirmDelete();

private:
    void render();
    void rebuildRows();
    void renderRows();

    ProviderContainer &m_container;
    QString m_itemName;
    RecipeEditorNotifier *m_editor = nullptr;
    PushedPageBar *m_bar = nullptr;
    QWidget *m_delete = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_failure = nullptr;
    QWidget *m_content = nullptr;
    BdSegmented *m_mode = nullptr;
    QLabel *m_modeHint = nullptr;
    BdSwitchTile *m_switch = nullptr;
    BdButton *m_add = nullptr;
    QVBoxLayout *m_rowsBox = nullptr;
    QList<int> m_rowKeys;
    QHash<int, RowView> m_rows;
    QLabel *m_estimate = nullptr;
    BdButton *m_save = nullptr;
};
