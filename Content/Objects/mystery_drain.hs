<?xml version="1.0" encoding="UTF-8"?>
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-2 -2"/>
      <Point pos="2 -2"/>
      <Point pos="2 2"/>
      <Point pos="-2 2"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Sprites/mystery_drain.sprite" pos="0 0" angle="0" gridSize="4 4"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="spout"/>
    <Property name="FluidsCollide" value="1"/>
    <Property name="SpoutType" value="drain"/>
    <Property name="IsMysterious" value="1"/>
  </DefaultProperties>
</InteractiveObject>
