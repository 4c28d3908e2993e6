<?xml version="1.0" encoding="UTF-8"?>
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-1.5 -1"/>
      <Point pos="1.5 -1"/>
      <Point pos="1.5 1"/>
      <Point pos="-1.5 1"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Sprites/food_drumstick.sprite" pos="0 0" angle="0" gridSize="3 2"/>
  </Sprites>
  <DefaultProperties>
    <Property name="AlgaeCount" value="6"/>
  </DefaultProperties>
</InteractiveObject>
