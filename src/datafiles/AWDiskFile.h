#pragma once
// The common interface of every AE data-file format: one object per open file, read or
// written. The object never owns its stream; its creator opens and closes it.
#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <stdexcept>
#include <string>

#include "datafiles/AETime.h"
#include "datafiles/BlockIO.h"
#include "datafiles/LMShortHit.h"

namespace ae {

// Data-file failure with an integer code; what() is an English fallback of the text.
class ELMData : public std::runtime_error {
public:
    static constexpr int kTimeBackwards = 2001;  // a record is earlier than the event start
    explicit ELMData(int errorCode, AETime offending = {})
        : std::runtime_error(errorCode == kTimeBackwards ? "The records are not in time order"
                                                         : "Data file error " + std::to_string(errorCode)),
          code(errorCode), time(offending) {}
    int code;
    AETime time;  // the time that went backwards
};

class AWDiskFile {
public:
    explicit AWDiskFile(std::FILE* stream);
    virtual ~AWDiskFile();
    AWDiskFile(const AWDiskFile&) = delete;
    AWDiskFile& operator=(const AWDiskFile&) = delete;

    virtual void Finish();
    virtual void Reserved();  // empty in every class
    virtual void FillShortHit(LMShortHit& out);
    virtual long double GetParam(std::uint32_t code);
    virtual long double GetTime();
    virtual int ClassifyTime();
    virtual bool IsAtFirstRecord();
    virtual void SeekFileStart();
    virtual void SeekFirstRecord();
    virtual bool ReadNextRaw();
    virtual void SeekRecord(int n);
    virtual bool ReadNext();
    virtual bool ReadNextNonHit();
    virtual bool ReadPrevious();
    virtual void WriteCurrentTo(std::FILE* out);
    virtual void Append(AWDiskFile& source);
    virtual bool IsHit();
    virtual bool IsTestStop();
    virtual bool HasTime();
    virtual bool IsKnownRecord();
    virtual bool IsEndOfData();
    virtual bool IsParametric();
    virtual bool IsComment();
    virtual bool IsWaveform();
    virtual std::string GetLabel();
    virtual std::string GetVersion();
    virtual std::string GetDateTime();
    virtual bool IsHeaderValid();
    virtual int RecordIndex();
    virtual int CountRecords();
    virtual int CountHits();
    virtual void ListRecord(std::ostream& out, std::uint32_t columns);
    virtual void ListColumns(std::ostream& out, std::uint32_t columns);
    virtual void ListAll(std::ostream& out, std::uint32_t columns);
    virtual void DescribeHeader(std::ostream& out);
    virtual bool CanBeFiltered();
    virtual bool IsALine();

    void SetTimeWindows(AETime mpt, AETime lockout) {
        mptWindow = mpt;
        lockoutWindow = lockout;
    }
    // Hands every written byte to the stream; false when the stream reported an error.
    bool FlushWrites() { return io.Flush(); }
    // Byte offset of the read or write position in the stream.
    std::uint64_t Position() const { return io.Tell(); }
    // Size of the stream in bytes.
    std::uint64_t StreamSize() { return io.FileSize(); }

    std::FILE* file;
    std::int32_t recordsWritten = 0;
    std::int32_t codedRecordsWritten = 0;
    AETime lockoutWindow{};
    AETime mptWindow{};
    AETime lastTime{};
    AETime firstTime{};
    AETime appendTime{};

    // Event classification of a hit time against the first hit of the current event: 0 a
    // new event (t becomes its start), 1 within the MPT, 2 within the lockout.
    static int ClassifyAgainst(AETime t, AETime& eventStart, AETime mpt, AETime lockout) {
        if (t < eventStart) throw ELMData(ELMData::kTimeBackwards, t);
        const std::uint64_t d = t.Ticks() - eventStart.Ticks();
        if (d <= mpt.Ticks()) return 1;
        if (d <= lockout.Ticks()) return 2;
        eventStart = t;
        return 0;
    }

protected:
    // AETime::Seconds by one exact conversion: the tick count fits the long double mantissa.
    static long double SecondsOf(AETime t) { return static_cast<long double>(t.Ticks()) * 2.5e-7L; }
    // Event classification of a record time against lastTime and the two windows.
    int ClassifyAt(AETime t) { return ClassifyAgainst(t, lastTime, mptWindow, lockoutWindow); }
    // The source of Append as the writer's own class: records go only between files of one
    // format, and a record of another class is an error, never dropped in silence.
    template <typename File>
    static File& SameClass(AWDiskFile& source) {
        if (auto* same = dynamic_cast<File*>(&source)) return *same;
        throw std::invalid_argument("a record of another data-file class cannot be appended");
    }
    // Time bookkeeping of Append, done before the record bytes are written.
    void NoteAppended(AWDiskFile& source, AETime sourceTime) { NoteAppendedAt(source.HasTime(), sourceTime); }
    // The same for a source whose kind the caller knows already.
    void NoteAppendedAt(bool sourceHasTime, AETime sourceTime) {
        if (sourceHasTime) {
            appendTime = sourceTime;
            if (firstTime.IsZero()) firstTime = lastTime = appendTime;
            if (appendTime > lastTime) lastTime = appendTime;
        }
        recordsWritten += 1;
    }

    BlockIO io;  // the class's own block buffer over `file`
};

}  // namespace ae
