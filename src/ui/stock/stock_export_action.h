#pragma once

#include "application/stock/stock_export.h"

#include <QWidget>

class BdTopBarAction;
class ProviderContainer;

// The top-bar "Ekspor" action of the stock page: a sheet offers the PDF download, the CSV
// download and the PDF share; a spinner shows while one runs and its outcome follows as a
// snackbar.
class StockExportActionButton final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StockExportActionButton)

public:
    explicit StockExportActionButton(ProviderContainer &container, QWidget *parent = nullptr);
    // Tests hand in their own sources.
    StockExportActionButton(StockExport::Sources sources, QWidget *parent = nullptr);

    [[nodiscard]] BdTopBarAction *button() const { return m_button; }
    [[nodiscard]] bool isBusy() const { return m_busy; }

    void openMenu();
    void run(::StockExportAction action);

private:
    void build();

    StockExport::Sources m_sources;
    BdTopBarAction *m_button = nullptr;
    bool m_busy = false;
};
