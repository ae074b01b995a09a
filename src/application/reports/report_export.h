#pragma once

#include <QFuture>
#include <QString>

class ProviderContainer;

// The report PDF of the period the report screen shows, built from the reports it holds (sales
// and stock for a cashier, every report for the others) under the business name, then printed,
// or shared under fileName when share. Fails with "Gagal membuat laporan PDF".
[[nodiscard]] QFuture<void> exportReportPdf(ProviderContainer &container, bool share,
                                            QString fileName);
