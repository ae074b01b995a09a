/*
 * Names each data-access object once, as a getter and a class, in a macro that applies whatever
 * macro it is given to each pair. The list is then used right here to forward-declare the classes,
 * so including it pulls in no DAO header; code that creates or calls an object still needs the
 * header of its class. Other users follow the same pattern: define a macro of two arguments, pass
 * it to the list, then undefine it.
 */
#pragma once

// The data-access objects of the main database as (getter, class). This one list declares
// AppDatabase's getters and the providers, and defines both; a new object is added here only.
#define BD_APP_DATABASE_DAOS(X)                                                                    \
    X(settingDao, SettingDao)                                                                      \
    X(productDao, ProductDao)                                                                      \
    X(categoryDao, CategoryDao)                                                                    \
    X(customerDao, CustomerDao)                                                                    \
    X(supplierDao, SupplierDao)                                                                    \
    X(orderDao, OrderDao)                                                                          \
    X(accountDao, AccountDao)                                                                      \
    X(stockDao, StockDao)                                                                          \
    X(purchaseDao, PurchaseDao)                                                                    \
    X(productionDao, ProductionDao)                                                                \
    X(statementDao, StatementDao)                                                                  \
    X(helpDao, HelpDao)                                                                            \
    X(orderAttachmentDao, OrderAttachmentDao)                                                      \
    X(jobDao, JobDao)                                                                              \
    X(diningTableDao, DiningTableDao)                                                              \
    X(unitDao, UnitDao)                                                                            \
    X(orderQueryDao, OrderQueryDao)                                                                \
    X(salesReportDao, SalesReportDao)

// The list passes two arguments, so the getter must be accepted although it goes unused: (unitDao,
// UnitDao) expands to "class UnitDao;".
#define BD_DECLARE_DAO_CLASS(getter, Dao) class Dao;
// No semicolon follows, because each expansion already ends with its own.
BD_APP_DATABASE_DAOS(BD_DECLARE_DAO_CLASS)
#undef BD_DECLARE_DAO_CLASS
