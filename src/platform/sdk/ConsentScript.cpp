/*
 * Turns the JSON that scripts the consent simulator into a ConsentScript and checks it on the way.
 * ParseConsentScript reads the top-level keys and hands ParseUpdate and ParseForm to
 * script::ParseCallScript as the parsers of single outcomes. Both take either a short string or an
 * object, and send error objects on to ParseFormError. The first problem ends the parse with false
 * and a message in error; out may by then be partly filled.
 */
#include "platform/sdk/ConsentScript.h"

#include <nlohmann/json.hpp>

#include "platform/sdk/SdkScriptJson.h"

namespace platform::sdk {

namespace {

using nlohmann::json;

bool ParseFormError(const json& value, const char* fallbackMessage, FormError& out,
                    std::string& error) {
  ScriptedError scripted;
  if (!script::ParseError(value, scripted, error)) return false;
  // FormError has no field for a name, so a scripted name without a number would be lost without
  // notice. It is refused here; when both are given, the code is kept and the name dropped.
  if (!scripted.name.empty() && !scripted.code) {
    error = "consent errors have a numeric 'code'";
    return false;
  }
  // An accepted error without a code reports 0, and one without a message gets the caller's
  // fallback text.
  out.errorCode = scripted.code.value_or(0);
  out.message = scripted.message.empty() ? fallbackMessage : scripted.message;
  return true;
}

bool ParseUpdate(const json& value, ConsentUpdateOutcome& out, std::string& error) {
  // Cleared first, so "ok" means no error and nothing forced: the simulator then decides from the
  // region and the stored state.
  out = {};
  if (value == "ok") return true;
  if (!script::CheckKeys(value, {"error", "status", "privacyOptions"}, "an update outcome", error))
    return false;
  if (value.contains("error")) {
    // The optional must hold a FormError before ParseFormError can fill it by reference.
    out.error.emplace();
    if (!ParseFormError(value.at("error"), "Consent information update failed.", *out.error, error))
      return false;
  }
  if (value.contains("status")) {
    const auto& status = value.at("status");
    // Testing the type first keeps get<std::string>() from throwing on a number or object. A wrong
    // type and an unknown name both end as nullopt and share one message.
    out.status = status.is_string() ? ParseConsentStatus(status.get<std::string>()) : std::nullopt;
    if (!out.status) {
      error = "'status' must be Unknown, NotRequired, Required or Obtained";
      return false;
    }
  }
  if (value.contains("privacyOptions")) {
    const auto& status = value.at("privacyOptions");
    out.privacyOptions = status.is_string()
                             ? ParsePrivacyOptionsRequirementStatus(status.get<std::string>())
                             : std::nullopt;
    if (!out.privacyOptions) {
      error = "'privacyOptions' must be Unknown, NotRequired or Required";
      return false;
    }
  }
  return true;
}

bool ParseForm(const json& value, ConsentFormOutcome& out, std::string& error) {
  out = {};
  // The defaults already describe this case: the form shows without error and is answered Obtained
  // with no extra wait.
  if (value == "answer") return true;
  if (value == "manual") {
    out.manual = true;
    return true;
  }
  if (!script::CheckKeys(value, {"loadError", "showError", "user", "answerAfterMs", "result"},
                         "a form outcome", error))
    return false;
  if (value.contains("loadError")) {
    out.loadError.emplace();
    if (!ParseFormError(value.at("loadError"), "The consent form failed to load.", *out.loadError,
                        error))
      return false;
  }
  if (value.contains("showError")) {
    out.showError.emplace();
    if (!ParseFormError(value.at("showError"), "The consent form failed to show.", *out.showError,
                        error))
      return false;
  }
  if (value.contains("user")) {
    // Comparing JSON with a string literal is simply unequal for other types, so {"user": 1} gets
    // this message without a separate type check.
    if (value.at("user") != "answer" && value.at("user") != "manual") {
      error = "'user' must be \"answer\" or \"manual\"";
      return false;
    }
    out.manual = value.at("user") == "manual";
  }
  if (value.contains("answerAfterMs") &&
      !script::ParseNonNegative(value.at("answerAfterMs"), "answerAfterMs", out.answerAfterMs,
                                error))
    return false;
  if (value.contains("result")) {
    const auto& result = value.at("result");
    // Parsed into a local optional because out.result is a plain ConsentStatus and could not hold
    // the "not recognised" case.
    auto status = result.is_string() ? ParseConsentStatus(result.get<std::string>()) : std::nullopt;
    if (!status) {
      error = "'result' must be Unknown, NotRequired, Required or Obtained";
      return false;
    }
    out.result = *status;
  }
  return true;
}

}  // namespace

bool ParseConsentScript(const json& value, ConsentScript& out, std::string& error) {
  if (!script::CheckKeys(
          value, {"region", "initialStatus", "latencyMs", "update", "updates", "form", "forms"},
          "'consent'", error))
    return false;
  // Keys that are absent leave the matching field of out as the caller passed it, so a fresh
  // ConsentScript keeps its defaults.
  if (value.contains("region")) {
    if (value.at("region") == "Eea") {
      out.region = ConsentRegion::Eea;
    } else if (value.at("region") == "NotEea") {
      out.region = ConsentRegion::NotEea;
    } else {
      error = "'region' must be \"Eea\" or \"NotEea\"";
      return false;
    }
  }
  if (value.contains("initialStatus")) {
    const auto& status = value.at("initialStatus");
    out.initialStatus =
        status.is_string() ? ParseConsentStatus(status.get<std::string>()) : std::nullopt;
    if (!out.initialStatus) {
      error = "'initialStatus' must be Unknown, NotRequired, Required or Obtained";
      return false;
    }
  }
  if (value.contains("latencyMs") &&
      !script::ParseLatency(value.at("latencyMs"), out.latency, error))
    return false;
  if (!script::ParseCallScript(value, "update", "updates", out.updates, ParseUpdate, error))
    return false;
  return script::ParseCallScript(value, "form", "forms", out.forms, ParseForm, error);
}

}  // namespace platform::sdk
