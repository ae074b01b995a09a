#pragma once

#include "ui/products/item_editor.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class BdAsyncView;
class BdButton;
class BdIconButton;
class BdProductImage;
class BdSegmented;
class BdTextField;
class CategoryChoiceController;
class PushedPageBar;
class ProviderContainer;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The image square: the picture with its change and delete buttons, or the invitation to pick
// one; a veil while a picked file is read.
class ProductImageField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProductImageField)

public:
    ProductImageField(ProviderContainer &container, QWidget *parent = nullptr);

    void show(const std::optional<QString> &image, const QString &name);
    void setBusy(bool busy);
    [[nodiscard]] BdIconButton *deleteButton() const { return m_delete; }
    [[nodiscard]] BdProductImage *picture() const { return m_picture; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override { return width; }
    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    void pickRequested();
    void removeRequested();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    BdProductImage *m_picture = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_veil = nullptr;
    BdIconButton *m_change = nullptr;
    BdIconButton *m_delete = nullptr;
    bool m_hasImage = false;
    bool m_busy = false;
};

// The form of one product: name, category, base unit and conversions, type, image and items,
// saved in one call. It reads the stored product when given an id.
class ProductFormView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProductFormView)

public:
    ProductFormView(ProviderContainer &container, std::optional<QString> productId,
                    std::function<void()> afterSave, QWidget *parent = nullptr);
    ~ProductFormView() override;

    // Checks and saves; done gets the product id, or none when nothing was saved.
    void save(bool closeAfterSave = true, std::function<void(std::optional<QString>)> done = {});
    [[nodiscard]] bool hasUnsavedChanges() const;
    [[nodiscard]] ProductDraft draft() const;
    [[nodiscard]] std::optional<QString> savedId() const { return m_savedId; }
    // The id saves update: the saved id, else the page's product id.
    [[nodiscard]] std::optional<QString> targetId() const;
    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] bool isSaving() const { return m_saving; }
    [[nodiscard]] bool isBaseUnitLocked() const { return m_unitLocked; }
    [[nodiscard]] bool isTypeFixed() const;

    void setType(const QString &type);
    void chooseBaseUnit(const QString &unitId);
    void addItemRow();
    void removeItemRow(int index);
    void openUnitConversions();
    void manageProduction();
    // A file the user picked for the image.
    void usePickedImage(const QString &path);
    void removeImage();

    [[nodiscard]] BdTextField *nameField() const { return m_name; }
    [[nodiscard]] BdSegmented *typeSelector() const { return m_type; }
    [[nodiscard]] QLabel *typeFixedNote() const { return m_typeNote; }
    [[nodiscard]] UnitSelect *unitSelect() const { return m_unitSelect; }
    [[nodiscard]] QLabel *unitLockedNote() const { return m_unitNote; }
    [[nodiscard]] BdButton *conversionsButton() const { return m_conversionsButton; }
    [[nodiscard]] const QList<ItemEditor *> &editors() const { return m_editors; }
    [[nodiscard]] BdButton *productionButton() const { return m_production; }
    [[nodiscard]] BdButton *saveButton() const { return m_saveButton; }
    [[nodiscard]] ProductImageField *imageField() const { return m_imageField; }
    [[nodiscard]] QList<UnitConversionRow> &conversionRows() { return m_conversions; }
    [[nodiscard]] const QList<ItemRow> &itemRows() const { return m_items; }
    // Loading, the read's failure with its retry, or the form.

Q_SIGNALS:
    // Loaded or saved: the state the bar and page actions follow.
    void stateChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void load();
    void applyLoaded(const StoredProductForm &stored);
    void takeSnapshot();
    void rebuildItems();
    void edited();
    void renderState();
    void placeLayout();
    void pickImage();
    void refreshStockFlags(const QString &productId);
    [[nodiscard]] bool validateFields();

    ProviderContainer &m_container;
    std::optional<QString> m_productId;
    std::optional<QString> m_savedId;
    std::function<void()> m_afterSave;
    CategoryChoiceController *m_category = nullptr;
    QString m_typeValue;
    std::optional<QString> m_image;
    QString m_unitId;
    QList<ItemRow> m_items;
    QList<UnitConversionRow> m_conversions;
    QString m_loadedName;
    std::optional<QString> m_reference;
    bool m_loading = false;
    // A stored product's read has succeeded (always for a new one); saves wait for it.
    bool m_loaded = false;
    bool m_saving = false;
    bool m_readingImage = false;
    bool m_unitLocked = false;
    int m_productionListener = 0;

    BdAsyncView *m_async = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_columns = nullptr;
    QWidget *m_imageColumn = nullptr;
    ProductImageField *m_imageField = nullptr;
    BdTextField *m_name = nullptr;
    UnitSelect *m_unitSelect = nullptr;
    BdButton *m_conversionsButton = nullptr;
    QLabel *m_unitNote = nullptr;
    BdSegmented *m_type = nullptr;
    QLabel *m_typeNote = nullptr;
    QWidget *m_variantHeader = nullptr;
    QVBoxLayout *m_itemsLayout = nullptr;
    QList<ItemEditor *> m_editors;
    QWidget *m_productionBlock = nullptr;
    BdButton *m_production = nullptr;
    BdButton *m_saveButton = nullptr;
    QWidget *m_saveBar = nullptr;
};

// The product form as a page of its own, for a new product (no id) or a stored one. Leaving
// with unsaved edits asks first.
class ProductFormPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProductFormPage)

public:
    ProductFormPage(ProviderContainer &container, std::optional<QString> productId,
                    QWidget *parent = nullptr);

    // Pushes the page over from's window; closed runs once it has closed.
    static ProductFormPage *open(QWidget *from, ProviderContainer &container,
                                 std::optional<QString> productId,
                                 std::function<void()> closed = {});

    // The navigator's question: true lets the page close now; otherwise it asks the user.
    bool mayClose();
    // Back, Esc and the window's close come here.
    void requestClose();
    void printBarcode();
    void deleteProduct();

    [[nodiscard]] ProductFormView *view() const { return m_view; }
    [[nodiscard]] PushedPageBar *bar() const { return m_bar; }
    [[nodiscard]] QWidget *barcodeAction() const { return m_barcode; }

protected:
    bool event(QEvent *event) override;

private:
    void close();

    ProviderContainer &m_container;
    std::optional<QString> m_productId;
    PushedPageBar *m_bar = nullptr;
    ProductFormView *m_view = nullptr;
    QWidget *m_barcode = nullptr;
    QWidget *m_delete = nullptr;
    bool m_popAllowed = false;
    bool m_promptOpen = false;
};
