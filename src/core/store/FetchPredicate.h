#pragma once

#include <QString>
#include <QVariant>

// One condition on an attribute. The value is always bound as a parameter. As in SQL, a comparison
// with an absent attribute value is false; use isNull / isNotNull to ask for absence.
struct FetchPredicate {
    enum class Operator { equal, notEqual, less, lessOrEqual, greater, greaterOrEqual, isNull, isNotNull };

    QString key;
    Operator op = Operator::equal;
    QVariant value;

    static FetchPredicate equal(const QString &key, const QVariant &value) { return {key, Operator::equal, value}; }
    static FetchPredicate less(const QString &key, const QVariant &value) { return {key, Operator::less, value}; }
    static FetchPredicate isNull(const QString &key) { return {key, Operator::isNull, {}}; }
    static FetchPredicate isNotNull(const QString &key) { return {key, Operator::isNotNull, {}}; }
};
