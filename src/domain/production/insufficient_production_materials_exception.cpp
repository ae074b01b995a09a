/*
 * Pairs a fixed user message with the list of shortages, which is taken by value and moved into
 * the member.
 */
#include "domain/production/insufficient_production_materials_exception.h"

#include <utility>

InsufficientProductionMaterialsException::InsufficientProductionMaterialsException(
    QList<MaterialShortage> shortages)
    : AppException(QStringLiteral("Stok bahan baku tidak mencukupi."))
    , m_shortages(std::move(shortages))
{}
