// Definitions of the process-wide experience-data objects.
#include "engine/ExperienceShared.h"

std::deque<std::string> ExperiencePageQueue;
std::mutex ExperienceQueueMutex;
bool ExperienceRequestFailed = false;
std::string ExperienceErrorText;
std::mutex ExperienceErrorMutex;
