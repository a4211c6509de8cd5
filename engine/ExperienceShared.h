// Process-wide objects of the experience-data transfers: the queue of pulled pages and the
// shared request-failure flag and text, which the pull workers and the relay upload workers set.
// Each is touched only under its mutex while workers run; the task reads them after joining.
#pragma once

#include <deque>
#include <mutex>
#include <string>

extern std::deque<std::string> ExperiencePageQueue;
extern std::mutex ExperienceQueueMutex;
extern bool ExperienceRequestFailed;
extern std::string ExperienceErrorText;
extern std::mutex ExperienceErrorMutex;
