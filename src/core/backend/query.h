#pragma once
// A table query as the REST interface takes it: columns (with embedded relations),
// filters, order and limit. Built fluently:
//   Query("tickets").eq("empresa_id", id).gte("fecha", desde).orderBy("fecha", false).limitTo(100)

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace qx {

enum class FilterOp { Eq, Neq, Gt, Gte, Lt, Lte, In, Is, Ilike };

const char *nombreOperador(FilterOp op);  // "eq", "neq", ... as the REST interface spells them

struct Filter {
    std::string column;
    FilterOp op = FilterOp::Eq;
    // For In: an array. For Is: null, true or false. For Ilike: a pattern with % and _.
    nlohmann::ordered_json value;
};

struct OrderBy {
    std::string column;
    bool ascending = true;
    // Unset: PostgreSQL's default (nulls last when ascending, first when descending).
    std::optional<bool> nullsFirst;
};

struct Query {
    std::string table;
    std::string columns = "*";
    std::vector<Filter> filters;
    std::vector<OrderBy> order;
    std::optional<long long> limit;

    Query() = default;
    explicit Query(std::string t, std::string cols = "*")
        : table(std::move(t)), columns(std::move(cols)) {}

    Query &select(std::string cols) {
        columns = std::move(cols);
        return *this;
    }
    Query &filter(std::string column, FilterOp op, nlohmann::ordered_json value) {
        filters.push_back({std::move(column), op, std::move(value)});
        return *this;
    }
    Query &eq(std::string c, nlohmann::ordered_json v) {
        return filter(std::move(c), FilterOp::Eq, std::move(v));
    }
    Query &neq(std::string c, nlohmann::ordered_json v) {
        return filter(std::move(c), FilterOp::Neq, std::move(v));
    }
    Query &gt(std::string c, nlohmann::ordered_json v) {
        return filter(std::move(c), FilterOp::Gt, std::move(v));
    }
    Query &gte(std::string c, nlohmann::ordered_json v) {
        return filter(std::move(c), FilterOp::Gte, std::move(v));
    }
    Query &lt(std::string c, nlohmann::ordered_json v) {
        return filter(std::move(c), FilterOp::Lt, std::move(v));
    }
    Query &lte(std::string c, nlohmann::ordered_json v) {
        return filter(std::move(c), FilterOp::Lte, std::move(v));
    }
    Query &in(std::string c, nlohmann::ordered_json values) {
        return filter(std::move(c), FilterOp::In, std::move(values));
    }
    Query &is(std::string c, nlohmann::ordered_json v) {
        return filter(std::move(c), FilterOp::Is, std::move(v));
    }
    Query &ilike(std::string c, std::string pattern) {
        return filter(std::move(c), FilterOp::Ilike, std::move(pattern));
    }
    Query &orderBy(std::string column, bool ascending = true,
                   std::optional<bool> nullsFirst = std::nullopt) {
        order.push_back({std::move(column), ascending, nullsFirst});
        return *this;
    }
    Query &limitTo(long long n) {
        limit = n;
        return *this;
    }
};

}  // namespace qx
