// The device record table the enumeration builds: per controller, the record of each position
// in position order, null where the walk left a position without a record (so that a position
// is also its index). DeviceRecords walks the records that are there.
#pragma once

#include <cstddef>
#include <iterator>
#include <vector>

class CDeviceData;

using DeviceRecordTable = std::vector<std::vector<CDeviceData*>>;

// A record of the table and where it sits.
template <typename Record> struct PlacedRecordOf {
    int controller;
    int position;
    Record& record;
};

// The records of a device table in controller and position order, empty entries skipped. It
// walks by index and reads the table afresh at every step: a step that runs events (a message
// box) may enumerate again, and the walk then goes on in the new table, never past its end.
template <typename Record> class DeviceRecordsOf {
public:
    using Table = std::vector<std::vector<Record*>>;
    using PlacedRecord = PlacedRecordOf<Record>;

    explicit DeviceRecordsOf(const Table& table) : table_(&table) {}

    class Iterator {
    public:
        using value_type = PlacedRecord;
        using difference_type = std::ptrdiff_t;

        Iterator() = default;
        explicit Iterator(const Table* table) : table_(table) { SkipEmpty(); }

        PlacedRecord operator*() const {
            return {static_cast<int>(controller_), static_cast<int>(position_),
                    *(*table_)[controller_][position_]};
        }
        Iterator& operator++() {
            ++position_;
            SkipEmpty();
            return *this;
        }
        void operator++(int) { ++*this; }
        bool operator==(std::default_sentinel_t) const { return controller_ >= table_->size(); }

    private:
        void SkipEmpty() {
            while (controller_ < table_->size()) {
                const std::vector<Record*>& positions = (*table_)[controller_];
                if (position_ >= positions.size()) {
                    ++controller_;
                    position_ = 0;
                } else if (positions[position_] == nullptr) {
                    ++position_;
                } else {
                    return;
                }
            }
        }

        const Table* table_ = nullptr;
        std::size_t controller_ = 0;
        std::size_t position_ = 0;
    };

    Iterator begin() const { return Iterator(table_); }
    std::default_sentinel_t end() const { return std::default_sentinel; }

private:
    const Table* table_;
};

using DeviceRecords = DeviceRecordsOf<CDeviceData>;
using PlacedRecord = PlacedRecordOf<CDeviceData>;
