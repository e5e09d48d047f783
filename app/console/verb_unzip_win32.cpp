// quomapk unzip: one entry through the program's ZIP reader, with every result code.
#include <cstdio>
#include <string>

#include "console_status.h"
#include "console_verbs.h"
#include "zip_reader.h"

namespace {

struct ResultName {
    ZipResult result;
    const char* name;
    const char* meaning;
};

const ResultName kResults[] = {
    {kZipOk, "kZipOk", "成功"},
    {kZipCannotOpenFile, "kZipCannotOpenFile", "无法打开或创建文件"},
    {kZipDataFailed, "kZipDataFailed", "读取、解压或写出数据失败"},
    {kZipNotFound, "kZipNotFound", "没有这个条目"},
    {kZipEntryTooLarge, "kZipEntryTooLarge", "条目超过大小限制"},
    {kZipLocalHeaderMismatch, "kZipLocalHeaderMismatch", "本地文件头与中央目录不符"},
    {kZipLocalExtraUnreadable, "kZipLocalExtraUnreadable", "本地扩展字段无法读取"},
    {kZipBadIndex, "kZipBadIndex", "条目序号无效"},
    {kZipReadFailed, "kZipReadFailed", "找不到结束记录，或读取失败"},
    {kZipBadEndRecord, "kZipBadEndRecord", "结束记录无效"},
};

// "OpenArchive: -1 (0xFFFFFFFF) kZipReadFailed 找不到结束记录，或读取失败"
std::string ResultLine(const char* step, ZipResult result) {
    char code[48];
    snprintf(code, sizeof code, "%ld (0x%lX)", static_cast<long>(result),
             static_cast<unsigned long>(static_cast<uint32_t>(result)));
    std::string line = std::string(step) + ": " + code;
    for (const ResultName& known : kResults) {
        if (known.result == result) return line + " " + known.name + " " + known.meaning + "\n";
    }
    return line + " 未知结果码\n";
}

std::string EntryLine(const ZipEntryInfo& info) {
    char line[96];
    snprintf(line, sizeof line, "  index %ld, %lu bytes, %lu compressed\n",
             static_cast<long>(info.index),
             static_cast<unsigned long>(static_cast<uint32_t>(info.uncompressedSize)),
             static_cast<unsigned long>(static_cast<uint32_t>(info.compressedSize)));
    return line;
}

}  // namespace

int RunUnzip(const ConsoleCommand& command, ConsoleOutput& output) {
    const std::string& archive = command.operands[0];
    const std::string& entry = command.operands[1];
    const std::string& destination = command.operands[2];

    ZipReader* reader = nullptr;
    ZipResult result = OpenArchive(archive.c_str(), &reader);
    output.Out(ResultLine("OpenArchive", result));
    if (result != kZipOk) return kStatusFailed;

    int index = -1;
    ZipEntryInfo info{};
    result = FindItem(reader, entry.c_str(), &index, &info);
    output.Out(ResultLine("FindItem", result));
    if (result == kZipOk) {
        output.Out(EntryLine(info));
        result = UnzipItemToFile(reader, index, destination.c_str());
        output.Out(ResultLine("UnzipItemToFile", result));
    }
    const ZipResult closed = CloseArchive(reader);
    output.Out(ResultLine("CloseArchive", closed));
    return result == kZipOk && closed == kZipOk ? kStatusOk : kStatusFailed;
}
