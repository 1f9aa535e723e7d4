#pragma once
// QCOMPARE_JSON(obtenido, esperado): the two values as JSON, equal; on failure both texts.
// QCOMPARE cannot take JSON values (their implicit conversions confuse its templates).

#include "core/util/json.h"

#include <QTest>

#define QCOMPARE_JSON(obtenido, esperado)                                                          \
    do {                                                                                           \
        const qx::Json obtenido_ = (obtenido);                                                     \
        const qx::Json esperado_ = (esperado);                                                     \
        QVERIFY2(obtenido_ == esperado_,                                                           \
                 ("obtenido " + obtenido_.dump() + "\n   esperado " + esperado_.dump()).c_str());  \
    } while (false)
