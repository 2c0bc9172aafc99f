// Manifests as the build writes them (name and version), with the server's version text
// in front.
#include "FuzzKit.h"

#include <json/writer.h>

#include <string>

namespace {

std::string Input(const std::string& latest, const Json::Value& manifest)
{
    Json::StreamWriterBuilder writer;
    return std::string(1, static_cast<char>(latest.size())) + latest + Json::writeString(writer, manifest);
}

} // namespace

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    Json::Value manifest(Json::objectValue);
    manifest["CFBundleName"] = "KavelinEngine";
    manifest["CFBundleVersion"] = "4.0.0";
    seeds.Add("upgradable", Input("4.0.1", manifest));
    manifest["CFBundleVersion"] = "4.0b2";
    seeds.Add("letters", Input("4..10.", manifest));
    manifest["CFBundleVersion"] = 4;
    seeds.Add("not_a_text", Input("4", manifest));
}
