// Configuration replies (data host parts, versions with and without "mac", wrong member
// types) and upload replies (ids in a mix of separators), written with jsoncpp.
#include "FuzzKit.h"

#include <json/writer.h>

#include <string>

namespace {

std::string Input(const Json::Value& body)
{
    Json::StreamWriterBuilder writer;
    return std::string(4, '\x07') + Json::writeString(writer, body);
}

} // namespace

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    Json::Value config(Json::objectValue);
    config["status"] = "ok";
    config["front"]["prefix"] = "stats";
    config["front"]["suffix"] = "abc";
    config["front"]["domain"] = "example.org";
    config["versionsEx"]["mac"]["KV"] = "4.0.1";
    seeds.Add("config", Input(config));

    Json::Value plain(Json::objectValue);
    plain["status"] = "ok";
    plain["versionsEx"]["KV"] = "4.0.1";
    plain["versionsEx"]["MD"] = 7;
    plain["versions"]["WV"] = "3";
    plain["front"] = "not an object";
    seeds.Add("config_without_mac", Input(plain));

    Json::Value ids(Json::objectValue);
    ids["status"] = "ok";
    ids["id"] = "5, 6\t7,,8";
    seeds.Add("upload_reply", Input(ids));
}
