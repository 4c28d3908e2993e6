#pragma once

namespace Rururuvo {

// The advertising age group of an age, 1 to 12 (0 below 0): the table behind
// GameSettings::getAgeGroup, without its cache.
int ageGroupForAge(int age);

} // namespace Rururuvo
